; korax-args: /pKX16E /y
; Extended mode of the enhanced 16-bit core: bracketed index offsets and the extra
; instructions, with each word in the comment.
        MOVF    [0x05],W        ; 5005
        ADDWF   [0x10],F        ; 2610
        MOVWF   0x20            ; 6F20  0x00..0x5F are offsets now: banked
        MOVWF   0xF60           ; 6E60  access bank
        BSF     [0x02],6        ; 8C02
        CLRF    [0x5F]          ; 6A5F
        ADDFSR  2, 0x10         ; E890
        SUBFSR  0, 0x3F         ; E93F
        ADDULNK 0x05            ; E8C5
        SUBULNK 0x3F            ; E9FF
        MOVSF   [0x04], 0x123   ; EB04 F123
        MOVSS   [0x01], [0x7F]  ; EB81 F07F
        PUSHL   0xA5            ; EAA5
        CALLW                   ; 0014
        MOVFX   0x0AB           ; F0AB
        EMULEN                  ; 0015
        EMULDIS                 ; 0016
        END
