; korax-args: /pKX14
; Substitutions with parameters, with and without parentheses, and #v names.
#define ADD(a,b) a+b
#define TWICE(x) x*2
#define CELL(k) cell#v(k)
        RETLW   ADD(1,2)
        RETLW   TWICE 3
        RETLW   ADD(b,1)        ; a first: b+b, then 1+1
n       =       2
tab#v(n) RETLW  9
        GOTO    tab#v(n)
CELL(4) RETLW   4
        GOTO    cell4
        END
