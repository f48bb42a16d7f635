" Vim syntax file
" Language:    KORAX assembly (8-bit microcontrollers with 12-, 14- and 16-bit cores)
" Maintainer:  KORAX maintainers
" Installed under vim/vimfiles and nvim/site by KORAX; see editors/vim in its tree.

if exists("b:current_syntax")
  finish
endif

syntax case ignore

syntax keyword koraxMnemonic ADDCF ADDDCF ADDFSR ADDLW ADDULNK ADDWF ADDWFC ANDLW ANDWF B BC BCF
syntax keyword koraxMnemonic BDC BN BNC BNDC BNN BNOV BNZ BOV BRA BSF BTFSC BTFSS BTG BZ CALL CALLW
syntax keyword koraxMnemonic CLRC CLRDC CLRF CLRW CLRWDT CLRZ COMF CPFSEQ CPFSGT CPFSLT DAW DCFSNZ
syntax keyword koraxMnemonic DECF DECFSZ EMULDIS EMULEN GOTO HALT INCF INCFSZ INFSNZ IORLW IORWF LCALL
syntax keyword koraxMnemonic LFSR LGOTO MOVF MOVFF MOVFW MOVFX MOVLB MOVLW MOVSF MOVSS MOVWF MULLW
syntax keyword koraxMnemonic MULWF NEGF NOP OPTION POP PUSH PUSHL RCALL RESET RETFIE RETLW RETURN
syntax keyword koraxMnemonic RLCF RLF RLNCF RRCF RRF RRNCF SCNEND_LFSR SCNSTART_LFSR SETC SETDC SETF
syntax keyword koraxMnemonic SETLAT SETZ SKPC SKPDC SKPNC SKPNDC SKPNZ SKPZ SLEEP SUBCF SUBDCF SUBFSR
syntax keyword koraxMnemonic SUBFWB SUBLW SUBULNK SUBWF SUBWFB SWAPF TBLRD TBLWT TRAP TRET TRIS TSTF
syntax keyword koraxMnemonic TSTFSZ XORLW XORWF

syntax keyword koraxDirective ACCESS_OVR BANKISEL BANKSEL BCDIRECT CBLOCK CODE CODE_PACK CONSTANT DA
syntax keyword koraxDirective DATA DB DE DT DW END ENDC ENDM EQU ERROR ERRORLEVEL EXITM EXPAND EXTERN
syntax keyword koraxDirective FILL GLOBAL IDATA IDATA_ACS INCLUDE LIST LOCAL MACRO MESSG NOEXPAND
syntax keyword koraxDirective NOLIST ORG PAGE PAGESEL PAGESELW PROCESSOR RADIX RES SET SPAC SPACE
syntax keyword koraxDirective STITLE SUBTITL SUBTITLE TITLE UDATA UDATA_ACS UDATA_OVR UDATA_SHR
syntax keyword koraxDirective VARIABLE __BADRAM __BADROM __CONFIG __FUSES __IDLOCS __MAXRAM __MAXROM
syntax keyword koraxConditional IF IFDEF IFNDEF ELSE ENDIF WHILE ENDW
syntax match koraxPreProc "#\(define\|undefine\|include\|if\|ifdef\|ifndef\|else\|endif\)\>"

syntax match koraxLabel "^[A-Za-z_?][A-Za-z0-9_?.]*:\="
syntax match koraxNumber "\<0x\x\+\>"
syntax match koraxNumber "\<\d\x*[hH]\>"
syntax match koraxNumber "\<\d\+\>"
syntax match koraxNumber "[hHdDbBoOaA]'[^']*'"
syntax match koraxNumber "\.\d\+\>"
syntax region koraxString start=+"+ skip=+\\"+ end=+"+ oneline
syntax match koraxComment ";.*$" contains=koraxTodo
syntax keyword koraxTodo contained TODO FIXME XXX

highlight default link koraxMnemonic Statement
highlight default link koraxDirective PreProc
highlight default link koraxConditional Conditional
highlight default link koraxPreProc PreProc
highlight default link koraxLabel Label
highlight default link koraxNumber Number
highlight default link koraxString String
highlight default link koraxComment Comment
highlight default link koraxTodo Todo

let b:current_syntax = "korax"
