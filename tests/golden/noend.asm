; A source without END and without a processor.
; Both errors are reported at the last line read.
