; korax-args: /pKX14
; Forward references, constants and variables: pass 2 sees every label and constant.
        GOTO    start           ; 2805  label defined further down
        MOVLW   K               ; 3042  constant defined further down
        MOVLW   HIGH tab + 1    ; 3001  (HIGH tab) + 1
        MOVLW   LOW (tab + 1)   ; 3007
        MOVLW   tab - start     ; 3001
start   NOP                     ; 0000
cnt     =       3
cnt     +=      4
cnt     ++
cnt     <<=     1               ; cnt is 16
tab     RETLW   cnt             ; 3410
        RETLW   cnt * 2 + 1     ; 3421
cnt     SET     cnt - 6         ; cnt is 10
        RETLW   cnt             ; 340A
        GOTO    $               ; 2809
        RETLW   0 || 2 && 3 == 1        ; 3401  0 || ((2 && 3) == 1)
        RETLW   1 | 0 ^ 1       ; 3400  (1 | 0) ^ 1
K       EQU     0x42
K       EQU     0x42            ; the same value again is accepted
        END
