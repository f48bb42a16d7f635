; korax-args: /pKX14 /aS1
; S-records: a header with the source name, data records, the end record.
        INCLUDE hex_program.inc
        END
