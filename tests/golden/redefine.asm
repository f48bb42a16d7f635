; korax-args: /pKX14
; Redefinitions that are refused, labels that move between the passes, bad operands.
K       EQU     5
K       EQU     5               ; the same value: accepted
K       EQU     6               ; a constant keeps its value
v       SET     1               ; pass 2 knows v as the constant 3 of line 8,
v       SET     2               ; so these two are refused in pass 2
v       EQU     3               ; the variable becomes a constant
v       SET     4               ; which then keeps its value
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
