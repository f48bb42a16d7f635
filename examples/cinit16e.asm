; cinit16e.asm - copies initialised data (IDATA sections) into RAM at start-up on an
; enhanced 16-bit device. Assemble it with /o and link it with the program; call
; copy_idata once before the program uses its IDATA variables.
;
; The linker keeps the initial bytes in a table at _cinit, packed one byte per address:
;   count:16, then per section {rom:24, ram:16, size:16}, then the sections' bytes,
; every field low byte first; rom is the byte address of the section's bytes. TBLRD *+
; reads them in order; FSR0 points at the RAM being written. The routine's variables are
; in access RAM, which a device in extended mode does not offer: there, make them UDATA
; and select their bank before use.

        PROCESSOR K16E101

        EXTERN  _cinit
        GLOBAL  copy_idata

; Special registers (upper access bank)
STATUS  = 0xFD8
FSR0L   = 0xFE9
FSR0H   = 0xFEA
POSTINC0 = 0xFEE        ; indirect through FSR0, then FSR0 + 1
TABLAT  = 0xFF5         ; byte read by TBLRD
TBLPTRL = 0xFF6         ; table pointer, low, high and upper byte
TBLPTRH = 0xFF7
TBLPTRU = 0xFF8

        UDATA_ACS
entries RES     2       ; entries still to copy
left    RES     2       ; bytes of the entry still to copy
source  RES     3       ; where the entry's bytes are
resume  RES     3       ; the table position after the entry

        CODE
copy_idata
        MOVLW   UPPER _cinit
        MOVWF   TBLPTRU
        MOVLW   HIGH _cinit
        MOVWF   TBLPTRH
        MOVLW   LOW _cinit
        MOVWF   TBLPTRL
        TBLRD   *+              ; count
        MOVFF   TABLAT,entries
        TBLRD   *+
        MOVFF   TABLAT,entries+1

entry   MOVF    entries,W
        IORWF   entries+1,W
        BZ      finished
        TBLRD   *+              ; rom
        MOVFF   TABLAT,source
        TBLRD   *+
        MOVFF   TABLAT,source+1
        TBLRD   *+
        MOVFF   TABLAT,source+2
        TBLRD   *+              ; ram
        MOVFF   TABLAT,FSR0L
        TBLRD   *+
        MOVFF   TABLAT,FSR0H
        TBLRD   *+              ; size
        MOVFF   TABLAT,left
        TBLRD   *+
        MOVFF   TABLAT,left+1
        MOVFF   TBLPTRL,resume  ; go to the bytes, come back afterwards
        MOVFF   TBLPTRH,resume+1
        MOVFF   TBLPTRU,resume+2
        MOVFF   source,TBLPTRL
        MOVFF   source+1,TBLPTRH
        MOVFF   source+2,TBLPTRU

copy    MOVF    left,W
        IORWF   left+1,W
        BZ      done
        TBLRD   *+
        MOVFF   TABLAT,POSTINC0
        DECF    left,F          ; 16-bit decrement: the borrow goes to the high byte
        MOVLW   0
        SUBWFB  left+1,F
        BRA     copy

done    MOVFF   resume,TBLPTRL
        MOVFF   resume+1,TBLPTRH
        MOVFF   resume+2,TBLPTRU
        DECF    entries,F
        MOVLW   0
        SUBWFB  entries+1,F
        BRA     entry

finished
        RETURN

        END
