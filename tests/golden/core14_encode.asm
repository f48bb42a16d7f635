; korax-args: /pKX14
; Every instruction form of the 14-bit core, with its word in the comment.
        MOVLW   0x3F            ; 303F
        MOVWF   0x20            ; 00A0
        ADDWF   0x20,W          ; 0720
        SUBWF   0x21,F          ; 02A1
        ANDLW   0x0F            ; 390F
        IORWF   0x22,W          ; 0422
        XORLW   0xAA            ; 3AAA
        BSF     0x03,5          ; 1683
        BCF     0x03,5          ; 1283
        BTFSS   0x03,2          ; 1D03
        GOTO    next            ; 280D
        NOP                     ; 0000
        SLEEP                   ; 0063
next    CALL    sub             ; 2022
        INCFSZ  0x23,F          ; 0FA3
        DECF    0x23,W          ; 0323
        RLF     0x24,F          ; 0DA4
        RRF     0x24,W          ; 0C24
        SWAPF   0x25,F          ; 0EA5
        COMF    0x26,W          ; 0926
        CLRW                    ; 0103
        CLRF    0x27            ; 01A7
        CLRWDT                  ; 0064
        SKPNC                   ; 1803
        SETC                    ; 1403
        BZ      next            ; 1903 280D
        TSTF    0x20            ; 08A0
        MOVFW   0x21            ; 0821
        NEGF    0x22,F          ; 09A2 0AA2
        LGOTO   0x1805          ; 158A 160A 2805
sub     ADDLW   0x01            ; 3E01
        SUBLW   0x80            ; 3C80
        RETLW   0x55            ; 3455
        RETFIE                  ; 0009
        RETURN                  ; 0008
        END
