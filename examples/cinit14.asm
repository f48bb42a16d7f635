; cinit14.asm - copies initialised data (IDATA sections) into RAM at start-up on a
; 14-bit device. Assemble it with /o and link it with the program; call copy_idata once
; before the program uses its IDATA variables.
;
; The linker keeps the initial bytes in a table at _cinit, one RETLW per byte:
;   count:16, then per section {rom:24, ram:16, size:16}, then the sections' bytes,
; every field low byte first; rom is the word address of the section's bytes.
;   PAGESEL copy_idata / CALL copy_idata; it returns with PCLATH on its own page.
; A byte is read by a computed jump to its RETLW (PCLATH:PCL), which returns with the
; byte in W. Sections of up to 255 bytes in banks 0-3 (IRP selects banks 2 and 3).

        PROCESSOR K14401

        EXTERN  _cinit
        GLOBAL  copy_idata

INDF    = 0x00
PCL     = 0x02
STATUS  = 0x03
FSR     = 0x04
PCLATH  = 0x0A
Z       = 2             ; STATUS bits
IRP     = 7

        UDATA_SHR       ; seen from every bank
ptr_lo  RES     1       ; next table byte to read
ptr_hi  RES     1
entries RES     1       ; entries still to copy
left    RES     1       ; bytes of the entry still to copy
src_lo  RES     1       ; where the entry's bytes are
src_hi  RES     1
next_lo RES     1       ; the table position after the entry
next_hi RES     1
scratch RES     1

        CODE
copy_idata
        MOVLW   LOW _cinit
        MOVWF   ptr_lo
        MOVLW   HIGH _cinit
        MOVWF   ptr_hi
        CALL    read_byte       ; count (low byte; the high byte is 0 here)
        MOVWF   entries
        CALL    read_byte

entry   MOVF    entries,F
        BTFSC   STATUS,Z
        RETURN
        CALL    read_byte       ; rom
        MOVWF   src_lo
        CALL    read_byte
        MOVWF   src_hi
        CALL    read_byte
        CALL    read_byte       ; ram: FSR and IRP
        MOVWF   FSR
        CALL    read_byte
        MOVWF   scratch
        BCF     STATUS,IRP
        BTFSC   scratch,0
        BSF     STATUS,IRP
        CALL    read_byte       ; size (low byte)
        MOVWF   left
        CALL    read_byte
        MOVF    ptr_lo,W        ; go to the bytes, come back afterwards
        MOVWF   next_lo
        MOVF    ptr_hi,W
        MOVWF   next_hi
        MOVF    src_lo,W
        MOVWF   ptr_lo
        MOVF    src_hi,W
        MOVWF   ptr_hi

copy    MOVF    left,F
        BTFSC   STATUS,Z
        GOTO    done
        CALL    read_byte
        MOVWF   INDF
        INCF    FSR,F
        DECF    left,F
        GOTO    copy

done    MOVF    next_lo,W
        MOVWF   ptr_lo
        MOVF    next_hi,W
        MOVWF   ptr_hi
        DECF    entries,F
        GOTO    entry

; W := the table byte at ptr; ptr := ptr + 1. The jump leaves PCLATH on the table's
; page, so it is set back to this code's page before returning.
read_byte
        CALL    fetch
        PAGESEL read_byte
        RETURN

fetch   MOVF    ptr_hi,W
        MOVWF   PCLATH
        MOVF    ptr_lo,W
        INCF    ptr_lo,F
        BTFSC   STATUS,Z
        INCF    ptr_hi,F
        MOVWF   PCL             ; to the RETLW, which returns to read_byte

        END
