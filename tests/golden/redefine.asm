; korax-args: /pKX14
; Redefinitions that are refused, labels that move between the passes, bad operands.
K       EQU     5
K       EQU     5               ; the same value: accepted
K       EQU     6               ; a constant keeps its value
v       SET     1
v       SET     2               ; variables change freely
v       EQU     3               ; and may become constants
v       SET     4               ; which then keep their value
        IF      fwd > 2         ; fwd is known only in the second pass
        NOP
        ENDIF
mid     NOP
        NOP
        NOP
fwd     NOP
        MOVLW   nothere
        MOVLW   5 6
        MOVLW   (1 + 2
        END
