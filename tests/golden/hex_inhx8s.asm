; korax-args: /pKX14 /aINHX8S
; Low bytes and high bytes in two files under word addresses, 16 words a record at most.
        INCLUDE hex_program.inc
        END
