; korax-args: /pKX14
; Diagnostics silenced by ERRORLEVEL are counted as suppressed in the summary.
        MOVWF   0xA0            ; message 302
        ERRORLEVEL -302
        MOVWF   0xA1            ; switched off: suppressed
        ERRORLEVEL +302, 1
        MOVWF   0xA2            ; level 1: messages suppressed
        DB      0x100           ; warnings still reported
        ERRORLEVEL 2
        DB      0x100           ; level 2: warnings suppressed too
        MOVWF   0xA3
        MOVLW   missing         ; errors are always reported
        ERRORLEVEL 0, -230      ; 230 is no warning that can be switched off
        MESSG   "done"
        END
