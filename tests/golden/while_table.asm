; korax-args: /pKX14
; A loop unrolls a table; a loop false at once lists its body after it.
i       =       0
        WHILE   i < 3
        RETLW   i * 2
i       +=      1
        ENDW
        WHILE   i > 5
        RETLW   0xEE
        ENDW
        END
