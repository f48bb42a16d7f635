; korax-args: /pKX14
        TITLE   "Board test"
        SUBTITLE 'Timer setup'
        LIST    N=12            ; a page: six header lines and six more
        NOP
        SPACE   2               ; only one blank line fits
        NOP
        SPACE   2
        NOP
        STITLE  "Main loop"
        NOP
        SPACE   5               ; four blank lines fit
        SPACE
        LIST    N=59
        NOP
        END
