#!/usr/bin/perl -n
# Prints "file:line: text" for every string literal with a letter in it that a
# line hands to a control, a title, a tool tip, a page or a message box
# without marking it for translation (_(), N_(), wxTRANSLATE()). Lines using
# wxPLURAL or wxGETTEXT_IN_CONTEXT mark their texts themselves. A literal on a
# continuation line of such a call is not seen.
#   perl -n unmarked_labels.pl FILE...
next unless /\b(SetLabel|SetLabelText|SetToolTip|SetColLabelValue|SetRowLabelValue|SetTitle|AddPage|InsertPage|SetStatusText|SetPageText|wxMessageBox|new wx\w+)\s*\(/;
next if /wxPLURAL|wxGETTEXT_IN_CONTEXT/;
while (/(L?"(?:[^"\\]|\\.)*")/g) {
    my $l = $1;
    my $pre = substr($_, 0, $-[1]);
    next if $pre =~ /(?:\b_|\bN_|\bwxTRANSLATE)\(\s*$/;
    (my $bare = $l) =~ s/\\.//g;
    next unless $bare =~ /[A-Za-z]/;
    $l =~ s/^L?"|"$//g;
    print "$ARGV:$.: $l\n";
}
} continue { close ARGV if eof;
