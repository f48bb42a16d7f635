; main14.asm - the main object of a program of three objects on a 14-bit device. It
; copies its initialised data into RAM with copy_idata (../cinit14.asm), then counts in
; a loop, adding one with addone (math14.asm). Build:
;   korax /o main14.asm; korax /o math14.asm; korax /o ../cinit14.asm
;   brexlo main14.O math14.O ../cinit14.O

        PROCESSOR K14401
        EXTERN  copy_idata, addone

        IDATA
counter DB      0x41            ; starts at 'A'
step    DB      1

reset   CODE    0               ; the reset vector
        PAGESEL start
        GOTO    start

        CODE
start
        PAGESEL copy_idata
        CALL    copy_idata
loop
        BANKSEL counter
        MOVF    counter,W
        PAGESEL addone
        CALL    addone
        MOVWF   counter
        PAGESEL loop
        GOTO    loop

        END
