; korax-args: /pKX14
; A macro hands its LOCAL label down to the macro it calls.
jump    MACRO   target
        GOTO    target          ; to the caller's label
        ENDM
wait    MACRO
        LOCAL   spin
spin    NOP
        jump    spin
        ENDM
        wait
        wait
        END
