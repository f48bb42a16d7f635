; blink12.asm - blinks bit 0 of port B on a 12-bit device, and bit 1 eight times
; slower.
;
; The 12-bit core has no RETURN: subroutines end with RETLW, and a CALL must
; reach the low half of a program page, so the subroutine comes first.

        PROCESSOR K12201

; Special registers
STATUS  = 0x03
PORTB   = 0x06

; Variables
TOGGLES = 0x10          ; toggles of bit 0 so far
OUTER   = 0x11          ; delay loop counters
INNER   = 0x12

        GOTO    start

; About 256 x 256 x 3 instruction cycles.
delay   CLRF    OUTER
d_outer CLRF    INNER
d_inner DECFSZ  INNER,F
        GOTO    d_inner
        DECFSZ  OUTER,F
        GOTO    d_outer
        RETLW   0

start   MOVLW   0xFC
        TRIS    PORTB           ; bits 0 and 1 are outputs
        CLRF    PORTB
        CLRF    TOGGLES

blink   MOVLW   0x01
        XORWF   PORTB,F         ; toggle bit 0
        CALL    delay
        INCF    TOGGLES,F
        MOVLW   0x07
        ANDWF   TOGGLES,W
        BNZ     blink           ; not an eighth toggle yet
        MOVLW   0x02
        XORWF   PORTB,F         ; every eighth toggle flips bit 1 too
        GOTO    blink

        END
