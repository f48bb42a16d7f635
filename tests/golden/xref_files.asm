; korax-args: /pKX14 /x
; Symbols of each kind, used from the main file, a macro body and an include file.
LIMIT   EQU     0x20
#DEFINE SPEED   3
COUNT   SET     1
bump    MACRO   reg
        INCF    reg, 1
        ENDM
START   MOVLW   LIMIT
        MOVWF   COUNT
loop    ADDLW   LIMIT + LIMIT           ; one entry for two uses
        bump    COUNT
        MOVLW   SPEED
        INCLUDE xref_files.inc
        GOTO    loop
here    GOTO    here                    ; defined and used on one line
        END
