; korax-args: /pKX16E
; Instruction forms of the enhanced 16-bit core outside extended mode, with each word in
; the comment. The device's low access area ends at 0x5F, the upper one starts at 0xF60.
        MOVLW   0x3F            ; 0E3F
        MOVWF   0x20            ; 6E20  access bank
        MOVWF   0x60            ; 6F60  banked
        MOVF    0xF81,W         ; 5081  access bank
        ADDWF   0x20,F,1        ; 2720
        BSF     0x21,4          ; 8821
        BTFSS   0x121,1         ; A321
        CLRF    0x22            ; 6A22
        SETF    0x23,1          ; 6923
        CPFSEQ  0x24            ; 6224
        MOVLB   0x1             ; 0101
        MULWF   0x25            ; 0225
        MOVFF   0x026, 0x127    ; C026 F127
        LFSR    1, 0x234        ; EE12 F034
loop    TBLRD   *+              ; 0009
        TBLWT   +*              ; 000F
        DECFSZ  0x28,F          ; 2E28
        BRA     loop            ; D7FC
        BNZ     loop            ; E1FB
        RCALL   sub             ; D805
        CALL    sub,1           ; ED1B F000
        GOTO    done            ; EF1A F000
done    RETFIE  1               ; 0011
sub     RETURN                  ; 0012
        PUSH                    ; 0005
        POP                     ; 0006
        END
