; korax-args: /pKX16
; Instruction forms of the 16-bit core, with each word in the comment.
        MOVLW   0x3F            ; B03F
        ADDLW   #0x01           ; B101
        MOVWF   0x20            ; 0120
        ADDWF   0x20,W          ; 0E20
        ADDWFC  0x21,F          ; 1121
        SUBWFB  0x22,W          ; 0222
        NEGW    0x23,F          ; 2D23
        BSF     0x24,3          ; 8324
        BTFSC   0x24,7          ; 9F24
        BTG     0x25,0          ; 3825
        CPFSLT  0x26            ; 3026
        TSTFSZ  0x27            ; 3327
        MOVFP   0x28,0x0A       ; 6A28
        MOVPF   0x0B,0x29       ; 4B29
        TABLRD  0,1,0x2A        ; A92A
        TABLWT  1,0,0x2B        ; AE2B
        TLRD    1,0x2C          ; A22C
        TLWT    0,0x2D          ; A42D
        MOVLB   0x03            ; B803
        MOVLR   0x02            ; BA20
        MULLW   0x10            ; BC10
        MULWF   0x2E            ; 342E
        LCALL   sub             ; B71B
        CALL    sub             ; E01B
        GOTO    next            ; C01A
        SLEEP                   ; 0003
next    CLRWDT                  ; 0004
sub     RETLW   0x55            ; B655
        RETURN                  ; 0002
        END
