; korax-args: /pKX14
; Listing layout: header, object column, diagnostics, end sections
        TITLE   "Layout"
start   movlw   5       ; load
        goto    start
        dw      1,2,3,4,5,6,7,8
k       equ     0x12
        error   "stop"
        end
