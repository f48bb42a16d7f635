; Data bytes and words in code on the enhanced core, and the operands of its long forms.
        PROCESSOR K16E110
        ORG     0x200
tab     DB      LOW tab, HIGH far, UPPER far
        DB      7
        DW      far, tab+1
        GOTO    far
        CALL    tab, 1
        LFSR    2, tab
        MOVLW   LOW far
        ORG     0x1234
far     BRA     tab2
tab2    RCALL   far
        BZ      far
        END
