; Enhanced-core firmware: vectors, configuration and ID bytes, table data, table read,
; fast-return calls, MOVFF/LFSR and access versus banked operands.
        LIST    P=K16E501, N=0, C=100
        ERRORLEVEL -302
COUNT   EQU     0x020
TEMP    EQU     0x150
PORTB   EQU     0xF81
TBLPTRL EQU     0xFF6
TABLAT  EQU     0xFF5
        __CONFIG 0x300001, 0x22
        __CONFIG 0x300000, 0x11
        __CONFIG 0x300003, 0x0E
        __IDLOCS 0x200000, 0x41
        __IDLOCS 0x200001, 0x42
        ORG     0x0000
        GOTO    start
        ORG     0x0008
        GOTO    isr
        ORG     0x0018
        RETFIE  1
start:  LFSR    1, 0x1AB
        MOVFF   COUNT, TEMP
        MOVF    COUNT, W
        MOVF    TEMP, W
        MOVWF   PORTB
        MOVWF   TEMP, 0
        CALL    sub, 1
        MOVLW   LOW table
        MOVWF   TBLPTRL
        TBLRD*+
        MOVF    TABLAT, W
        BZ      far_fwd
        BRA     start
isr:    BTFSS   PORTB, 3
        RETFIE  1
        RETURN
sub:    INCF    COUNT, F, 0
        RETURN  1
table:  DB      "Hi!", 0x0D
        DW      0x1234, "AB"
        DA      "XYZ"
        DE      1, 2, 3
        ORG     0x0080
        NOP
        ORG     0x0100
far_fwd:
        NOP
        END
