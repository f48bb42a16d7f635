; korax-args: /pKX14
; A substitution whose text names itself stops after seven levels.
#define SELF SELF+1
        RETLW   SELF
        END
