; korax-args: /pKX14 /aINHX8M
; Byte-addressed records of 16 bytes at most, low byte of each word first.
        INCLUDE hex_program.inc
        END
