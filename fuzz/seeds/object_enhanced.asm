; Object-mode seed for the enhanced core: packed code, access data, two-word instructions.
	EXTERN far
	GLOBAL main
acs	UDATA_ACS
v	RES 2
idat	IDATA_ACS
w	DW 0x1234, main
pack	CODE_PACK
	DB 1, 2, 3
prog	CODE 0x100
main	LFSR 0, v
	MOVFF v, v + 1
	CALL far
	GOTO main
	BRA main
	BZ main
	DB SCNEND_UPPER pack, SCNSZ_HIGH prog
	END
