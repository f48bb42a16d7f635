; The second object of the 14-bit map test: a routine, its own variables, an overlay
; shared with the main object and an external it never uses.
        PROCESSOR K14401

        EXTERN  total, unused_ext
        GLOBAL  add16

        UDATA
operand RES     2

        UDATA_OVR
work    RES     2

        CODE
add16
        BANKSEL operand
        MOVF    operand,W
        BANKSEL total
        ADDWF   total,F
again   RETURN

        END
