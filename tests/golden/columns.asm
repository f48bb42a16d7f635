; korax-args: /pKX14
; Column rules and statement-level errors.
NOP
CLRC
LIST
#IF 1
#ENDIF
  lbl1
lbl2:   NOP
ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 NOP
= 5
lbl3    bogus 1
        MOVLW
        NOP     extra
$
lbl4 $
mac     MACRO
        ENDM
mac
x       =
cnt     = 5
cnt     %= 0
undefd  += 1
        END
