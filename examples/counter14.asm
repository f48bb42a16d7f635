; counter14.asm - a 4-bit counter shown on port B of a 14-bit device.
;
; Every step the counter is looked up in a pattern table (a Gray code, so only one
; output changes per step), the pattern goes to port B, and a delay loop of about
; 600,000 instruction cycles follows.

        PROCESSOR K14302

; Special registers
PCL     = 0x02
STATUS  = 0x03
PORTB   = 0x06
TRISB   = 0x86          ; in bank 1
PCLATH  = 0x0A
RP0     = 5             ; STATUS bit: bank 1 selected

; Variables in bank 0
COUNT   = 0x20          ; step counter, 0..15
OUTER   = 0x21          ; delay loop counters
INNER   = 0x22
LOOPS   = 0x23

start   CLRF    PCLATH          ; the table below lies in page 0
        CLRF    PORTB
        BSF     STATUS,RP0
        CLRF    TRISB & 0x7F    ; all of port B outputs
        BCF     STATUS,RP0
        CLRF    COUNT

step    MOVF    COUNT,W
        CALL    gray
        MOVWF   PORTB
        CALL    delay
        INCF    COUNT,F
        MOVLW   0x0F
        ANDWF   COUNT,F         ; wrap around after 15
        GOTO    step

; Three passes of 256 x 256 inner loops of 3 cycles each.
delay   MOVLW   3
        MOVWF   LOOPS
d_loops CLRF    OUTER
d_outer CLRF    INNER
d_inner DECFSZ  INNER,F
        GOTO    d_inner
        DECFSZ  OUTER,F
        GOTO    d_outer
        DECFSZ  LOOPS,F
        GOTO    d_loops
        RETURN

; W = 0..15 on entry, the Gray code of W on return.
gray    ANDLW   0x0F
        ADDWF   PCL,F
        RETLW   0x00
        RETLW   0x01
        RETLW   0x03
        RETLW   0x02
        RETLW   0x06
        RETLW   0x07
        RETLW   0x05
        RETLW   0x04
        RETLW   0x0C
        RETLW   0x0D
        RETLW   0x0F
        RETLW   0x0E
        RETLW   0x0A
        RETLW   0x0B
        RETLW   0x09
        RETLW   0x08

        END
