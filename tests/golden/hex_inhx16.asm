; korax-args: /pKX16E /aINHX16
; Word records, high byte first, on the enhanced core across the first 64 KB.
        ORG     0
        MOVLW   0x12            ; 0E12
        MOVLW   0x34            ; 0E34
        ORG     0xFFFC
        MOVLW   0x56            ; 0E56  word address 7FFE
        MOVLW   0x78            ; 0E78  word address 7FFF
        MOVLW   0x9A            ; 0E9A  byte address 10000, word address 8000
        MOVLW   0xBC            ; 0EBC
        END
