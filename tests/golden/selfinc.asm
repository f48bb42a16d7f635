; korax-args: /pKX14
; A file that includes itself: the sixth level is refused and every level reads on
; to its own end, with its own line numbers.
        INCLUDE selfinc.inc
        END
