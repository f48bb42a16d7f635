" KORAX assembly: *.asm and *.inc files that select a device (PROCESSOR, LIST P=) in
" their first lines, or that lie beside a korax_flags.txt.
function! s:KoraxDetect() abort
  if !empty(findfile('korax_flags.txt', expand('%:p:h') . ';'))
    setfiletype korax
    return
  endif
  for line in getline(1, 60)
    if line =~? '^\S*\s\+\(processor\>\|list\s.*\<p\s*=\)'
      set filetype=korax
      return
    endif
  endfor
endfunction
autocmd BufRead,BufNewFile *.asm,*.ASM,*.inc,*.INC call s:KoraxDetect()
