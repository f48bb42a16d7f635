; korax-args: /pKX14
; Only symbols: no word is placed, the memory map lists no block.
COUNT   EQU     0x10
        CBLOCK  0x20
        temp, flags:2
        ENDC
limit   SET     5
        CONSTANT size=8, mask=0xF0
        VARIABLE total
        END
