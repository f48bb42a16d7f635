; korax-args: /pKX14
; Text after END on its line draws a warning; nothing after the END line is assembled.
        NOP
        END     extra
        bogus   line that is never read
$$$
