; korax-args: /w3
; A bad switch stops the run before pass 1: the error and listing files
; are created empty, the debug file is removed, and no hex file is made.
	nop
	end
