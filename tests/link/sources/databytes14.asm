; Pairs of data bytes in code on the 14-bit core: each byte's relocation at its own byte.
        PROCESSOR K14401
        ORG     0x105
tab     DB      HIGH tab, LOW tab
        DB      LOW (tab+3), 7
        DW      tab, far
        DT      LOW far, HIGH far
        ORG     0x923
far     RETLW   LOW tab
        MOVLW   HIGH far
        END
