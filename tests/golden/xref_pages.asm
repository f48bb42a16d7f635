; korax-args: /pKX14 /x
; Narrow lines and short pages.
        LIST    c=60, n=12
A1      EQU     1
A2      EQU     A1 + 1
A3      EQU     A2 + 1
A4      EQU     A3 + 1
top     MOVLW   A1
        MOVLW   A2
        GOTO    top
        GOTO    top
        END
