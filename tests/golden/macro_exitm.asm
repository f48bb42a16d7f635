; korax-args: /pKX14
; EXITM inside a conditional ends the expansion; NOEXPAND hides expansion lines.
put     MACRO   n
        IF n == 0
        RETLW   0xFF            ; nothing to put
        EXITM
        ENDIF
        RETLW   n
        ENDM
        put     0
        put     7
        NOEXPAND
        put     0
        put     3
        EXPAND
        END
