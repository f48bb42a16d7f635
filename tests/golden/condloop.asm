; korax-args: /pKX14
; Conditional and loop errors.
        ENDIF
        ELSE
        IF 1
        ELSE
        ELSE
        ENDIF
        IFDEF 9x
        ENDW
n       = 0
        WHILE 1
n       += 1
        ENDW
        IF 1
        END
