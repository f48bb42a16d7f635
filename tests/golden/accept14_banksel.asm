; korax-args: /dTRACE
; Protocol handler on a four-page device
	processor KX14
	list	r=dec, n=0
	#include "accept14_lib14.inc"
	#include "accept14_lib14.inc"

	cblock	0x70
	state
	buf:4
	endc
ADCON	equ	0x19F
TXREG	equ	0x119

	org	0
	pagesel	handler
	call	handler
	banksel	ADCON
	movwf	ADCON
	banksel	TXREG
	movwf	TXREG
	banksel	state
	WAITZ	state, 3
	WAITZ	state, 0
	movlw	SUM(5, 9)
	movlw	LOBYTE(0x1234)
	movlw	high table
	movwf	PCLATH
	movlw	low table
	goto	$

	org	0x1800
handler
cnt	set	0
	while	cnt < 3
	clrf	buf + cnt
cnt	+= 1
	endw
	ifdef	TRACE
	movlw	'T'
	endif
	return

	org	0x1F00
table	dt	"x", 0x0A
	end
