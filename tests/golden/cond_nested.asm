; korax-args: /pKX14
; Levels opened inside a false branch stay skipped, their ELSE branches too.
        IF 0
        RETLW   1
        IF nothere + 1          ; not evaluated
        RETLW   2
        ELSE
        RETLW   3
        ENDIF
        ELSE
        RETLW   4
        IFDEF   missing
        RETLW   5
        ELSE
        RETLW   6
        ENDIF
        ENDIF
        END
