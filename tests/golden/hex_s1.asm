; korax-args: /pKX14 /aS1
; S-records: a header with the source name, data records, the end record.
        ORG     0
        GOTO    main            ; 2805
        RETLW   1               ; 3401
        RETLW   2               ; 3402
        RETLW   3               ; 3403
        RETLW   4               ; 3404
main    MOVLW   0x55            ; 3055
        MOVWF   0x20            ; 00A0
        MOVLW   0xAA            ; 30AA
        MOVWF   0x21            ; 00A1
        GOTO    main            ; 2805
        ORG     0x0C            ; a gap of two words inside the second 16-byte record
        SLEEP                   ; 0063
        CLRWDT                  ; 0064
        ORG     0x300           ; another code block of the image
        RETLW   0x41            ; 3441
        END
