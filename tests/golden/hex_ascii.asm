; korax-args: /pKX14 /aASCII
; The printable dump: a page header, then each 32-byte chunk holding code, whole.
        INCLUDE hex_program.inc
        END
