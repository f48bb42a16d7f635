; korax-args: /pKX14
        list    n=12, c=60
twice   macro   v
        movlw   v
        movlw   v+1
        endm
        twice   3
        noexpand
        twice   7
        space   3
        nop                     ; a comment that is long enough to be wrapped at sixty
        page
        end
