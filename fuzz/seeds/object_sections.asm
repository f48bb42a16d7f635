; Object-mode seed: sections of every kind, externals, globals and relocations.
	EXTERN ext1, ext2
	GLOBAL start, table
vars	UDATA
count	RES 2
flag	RES 1
shared	UDATA_SHR
tmp	RES 1
ovr	UDATA_OVR 0x40
o1	RES 4
ovr	UDATA_OVR 0x40
o2	RES 2
init	IDATA
ptr	DW table
bytes	DB 1, 2, "ab"
prog	CODE
start	MOVLW vars + 1
	MOVWF count
	BANKSEL flag
	PAGESEL ext1
	CALL ext1
	GOTO $
table	DB SCNSZ_LOW prog, LOW ext2, HIGH ext2, UPPER start
	DB SCNEND_HIGH init, SCNSTART_LOW vars
	RETLW HIGH (table + 2)
	RES 3
	FILL 0, 2
	ORG 0x200
abs	NOP
	__CONFIG 0x3FF1
	END
