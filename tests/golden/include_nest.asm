; korax-args: /pKX14
; Include files nest five deep: the sixth INCLUDE is refused; a name without
; extension gets .ASM; a name with a directory is looked for only there.
        INCLUDE nest1.inc
        INCLUDE missing
        INCLUDE "sub\nest6.inc"
        INCLUDE <nest6.inc>
        END
