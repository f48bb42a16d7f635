; table16e.asm - reads a table of eight bytes from program memory on the enhanced
; 16-bit core, adds them up and counts those above a limit.
;
; The table is written as RETLW instructions: each word keeps its value in the low
; byte and the RETLW opcode 0x0C in the high byte. Program memory is byte-addressed,
; so TBLRD *+ reads the low byte of a word, then the high byte, and the loop reads
; two bytes per entry. The results are copied to bank 1 with MOVFF, and then
; written through FSR0 as a two-byte record.

        PROCESSOR K16E150

; Special registers (upper access bank)
POSTINC0 = 0xFEE        ; indirect through FSR0, then FSR0 + 1
TABLAT  = 0xFF5         ; byte read by TBLRD
TBLPTRL = 0xFF6         ; table pointer, low, high and upper byte
TBLPTRH = 0xFF7
TBLPTRU = 0xFF8

; Variables (low access bank)
SUM     = 0x20          ; running sum of the entries
COUNT   = 0x21          ; entries above LIMIT
LEFT    = 0x22          ; entries still to read

; Results in bank 1
RESULT  = 0x100

ENTRIES = 8
LIMIT   = 0x40

start   CLRF    SUM
        CLRF    COUNT
        MOVLW   ENTRIES
        MOVWF   LEFT
        MOVLW   UPPER table
        MOVWF   TBLPTRU
        MOVLW   HIGH table
        MOVWF   TBLPTRH
        MOVLW   LOW table
        MOVWF   TBLPTRL

next    TBLRD   *+              ; low byte of the entry: its value
        MOVF    TABLAT,W
        ADDWF   SUM,F
        MOVLW   LIMIT
        CPFSGT  TABLAT          ; skip the branch when the value is above LIMIT
        BRA     small
        INCF    COUNT,F
small   TBLRD   *+              ; high byte: the RETLW opcode, not used
        DECFSZ  LEFT,F
        BRA     next

        MOVFF   SUM, RESULT     ; copy the results to bank 1
        MOVFF   COUNT, RESULT + 1
        LFSR    0, RESULT + 2   ; and once more as a record behind them
        MOVF    SUM,W
        MOVWF   POSTINC0
        MOVF    COUNT,W
        MOVWF   POSTINC0

done    BRA     done            ; stay here

table   RETLW   0x12
        RETLW   0x47
        RETLW   0x03
        RETLW   0x80
        RETLW   0x41
        RETLW   0x40
        RETLW   0x7F
        RETLW   0x00

        END
