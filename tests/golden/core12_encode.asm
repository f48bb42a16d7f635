; korax-args: /pKX12
; Every instruction form of the 12-bit core, with its word in the comment.
        MOVLW   0x0F            ; C0F
        TRIS    6               ; 006
        MOVWF   0x10            ; 030
        ADDWF   0x10,W          ; 1D0
        ANDWF   0x11,F          ; 171
        IORLW   0x80            ; D80
        XORWF   0x12,F          ; 1B2
        BSF     0x03,5          ; 5A3
        BTFSC   0x03,0          ; 603
        GOTO    next            ; A0C
        OPTION                  ; 002
        SLEEP                   ; 003
next    CALL    sub             ; 924
        DECFSZ  0x13,F          ; 2F3
        INCF    0x13,W          ; 293
        RLF     0x14,F          ; 374
        RRF     0x14,W          ; 314
        SWAPF   0x15,F          ; 3B5
        COMF    0x16,W          ; 256
        MOVF    0x17,F          ; 237
        SUBWF   0x18,W          ; 098
        CLRW                    ; 040
        CLRF    0x19            ; 079
        CLRWDT                  ; 004
        SKPZ                    ; 743
        CLRC                    ; 403
        BNZ     next            ; 743 A0C
        NEGF    0x1A,W          ; 27A 29A
        LGOTO   0x405           ; 4A3 5C3 A05
        LCALL   0x210           ; 5A3 4C3 910
sub     RETLW   0x42            ; 842
        RETURN                  ; 800, the RETLW 0 that stands for it
        END
