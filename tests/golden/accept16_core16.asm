; 16-bit core firmware: configuration word, table and latch reads, register moves,
; page-crossing LCALL and data tables in every form.
        PROCESSOR K16601
        RADIX   DEC
        LIST    N=30, C=80
        __CONFIG 0xFFAE
WREG    EQU     0x0A
PCLATH  EQU     0x03
TBLPTRL EQU     0x0D
        ORG     0
        GOTO    start
        ORG     0x10
        RETFIE
start:  MOVLW   HIGH table
        MOVWF   PCLATH
        MOVLB   3
        MOVLR   2
        MOVFP   0x20, WREG
        MOVPF   WREG, 0x21
        TABLRD  0, 1, 0x22
        TLRD    1, 0x23
        TABLWT  1, 0, 0x24
        MULLW   0x0F
        MULWF   0x25
        BSF     0x26, 7
        ADDWF   0x27, W
        CALL    sub
        LCALL   far
        MOVLW   HIGH far
        GOTO    0x1FFF
        CPFSEQ  0x28
        RETLW   'A'
sub:    RETURN
table:  DW      "ABC", 0x1234
        DB      1, 2, 3
        DT      "hi"
        DE      0x41
        DA      "XY"
        ORG     0x2000
far:    RETURN
        END
