; An example for the language server's tests: a main source with an include file
; and one error (the undefined symbol on the MOVWF line).
        PROCESSOR K14302
        INCLUDE "ports.inc"

LIMIT   EQU     0x2A            ; 42

pulse   MACRO   reg, bit
        BSF     reg, bit
        BCF     reg, bit
        ENDM

start   MOVLW   LIMIT
        MOVWF   COUNT
        pulse   PORTB, 3
        CALL    blink
        MOVWF   MISSING
        GOTO    start

        END
