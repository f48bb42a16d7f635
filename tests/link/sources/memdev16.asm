; Data words and bytes of labels on the 16-bit memory device (high byte first).
        PROCESSOR MEMDEV16
        ORG     0x10
tab     DW      tab, nxt, 0x1234
nxt     DB      LOW tab, HIGH nxt
        DW      nxt+2, tab-1
        END
