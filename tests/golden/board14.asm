; Seven-segment counter for the 14-bit core: the timer interrupt counts
; seconds, the main loop shows the digit on PORTB.
	LIST	P=KX14, R=DEC
	ERRORLEVEL -302		; bank 1 registers are reached with RP0
	TITLE	"Seven-segment counter"

	__CONFIG 0x3F72		; oscillator, watchdog off, power-up timer

; Registers
INDF	EQU	0x00
TMR0	EQU	0x01
PCL	EQU	0x02
STATUS	EQU	0x03
PORTB	EQU	0x06
INTCON	EQU	0x0B
OPTREG	EQU	0x81
TRISB	EQU	0x86

; Bits
RP0	EQU	5
Z	EQU	2
T0IF	EQU	2
T0IE	EQU	5
GIE	EQU	7

	CBLOCK	0x20
	w_save, status_save	; context of the interrupt
	ticks
	digit:1, spare:2
	ENDC

	ORG	0x000
reset	GOTO	start

	ORG	0x004
isr	MOVWF	w_save
	SWAPF	STATUS, W
	MOVWF	status_save
	BCF	INTCON, T0IF
	DECFSZ	ticks, F
	GOTO	isr_done
	MOVLW	25		; 25 interrupts make a second
	MOVWF	ticks
	INCF	digit, F
	MOVF	digit, W
	XORLW	10
	BTFSC	STATUS, Z
	CLRF	digit
isr_done
	SWAPF	status_save, W
	MOVWF	STATUS
	SWAPF	w_save, F
	SWAPF	w_save, W
	RETFIE

start	BSF	STATUS, RP0
	CLRF	TRISB		; PORTB drives the segments
	MOVLW	B'00000111'	; prescaler 1:256 on the timer
	MOVWF	OPTREG
	BCF	STATUS, RP0
	CLRF	digit
	MOVLW	25
	MOVWF	ticks
	MOVLW	(1 << GIE) | (1 << T0IE)
	MOVWF	INTCON
loop	MOVF	digit, W
	CALL	segments
	MOVWF	PORTB
	GOTO	loop

; Segment patterns of the digits 0 to 9 (bit 0 is segment a), then E
segments
	ADDWF	PCL, F
	DT	0x3F, 0x06, 0x5B, 0x4F, 0x66
	DT	0x6D, 0x7D, 0x07, 0x7F, 0x6F
	DT	"E"

	END
